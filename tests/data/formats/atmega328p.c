/* An ELF file as avr-gcc and avr-libc build it, with the .note.gnu.avr.deviceinfo note
   that names the part. Built by
     avr-gcc -mmcu=atmega328p -Os -o atmega328p.elf atmega328p.c
     avr-objcopy -O binary -R .eeprom atmega328p.elf atmega328p.bin
     avr-objcopy -O binary -j .eeprom --change-section-lma .eeprom=0 atmega328p.elf \
       atmega328p-eeprom.bin */
#include <avr/eeprom.h>

uint8_t EEMEM settings[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

int main(void) { return eeprom_read_byte(&settings[1]); }
