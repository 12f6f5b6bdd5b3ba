; A small program with a table in flash and settings in EEPROM.
.device ATmega328P
.cseg
.org 0
  rjmp start
.org 0x34
start:
  ldi r16, 0xFF
  out 0x04, r16
loop:
  sbi 0x03, 5
  rjmp loop
table:
.db "Tarvelin flash table", 0
.org 0x3F00
late:
.dw 0x1234, 0x5678, 0x9ABC
.eseg
.org 0
settings:
.db 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20
