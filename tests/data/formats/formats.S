; One program in every source format the command line reads. Built by
;   avr-as -mmcu=atmega48 -o formats.o formats.S
;   avr-ld -m avr4 -o formats.elf formats.o
;   avr-objcopy -O ihex -R .eeprom formats.elf formats.hex
;   avr-objcopy -O binary -R .eeprom formats.elf formats.bin
;   avr-objcopy -O srec -R .eeprom formats.elf formats.srec
;   avr-objcopy -O ihex -j .eeprom --change-section-lma .eeprom=0 formats.elf formats-eeprom.eep
;   avr-objcopy -O binary -j .eeprom --change-section-lma .eeprom=0 formats.elf formats-eeprom.bin
;   avr-objcopy -O srec -j .eeprom --change-section-lma .eeprom=0 formats.elf formats-eeprom.srec
; The flash image is .text and then .data at its load address; the EEPROM image is .eeprom.
        .text
reset:  rjmp    main
        .fill   150, 2, 0x0000      ; room: the image spans several 64-byte pages
main:   ldi     r16, 0x5A
        rjmp    main
        .section .data,"aw",@progbits
greeting:
        .ascii  "Hello from .data"
        .section .eeprom,"aw",@progbits
settings:
        .byte   1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40
        .ascii  "eeprom"
