; The example firmware: toggles the LED on PB5 (pin 13 of an Arduino Uno board) of an
; ATmega328P at 16 MHz about three times a second. Assembled into firmware.hex by
;   avr-as -mmcu=atmega328p -o firmware.o firmware.S
;   avr-ld -o firmware.elf firmware.o
;   avr-objcopy -O ihex firmware.elf firmware.hex
; with the segment record :020000020000FC put in front, as flash files carry it.
        .equ    PINB, 0x03
        .equ    DDRB, 0x04
        .equ    LED, 5

        .text
reset:  sbi     DDRB, LED
loop:   sbi     PINB, LED      ; writing 1 to PINB toggles the pin
        rcall   delay
        rjmp    loop

; About 330 ms: 20 x 65536 inner passes of 4 cycles at 16 MHz.
delay:  ldi     r18, 20
outer:  ldi     r24, 0
        ldi     r25, 0
inner:  sbiw    r24, 1
        brne    inner
        dec     r18
        brne    outer
        ret

