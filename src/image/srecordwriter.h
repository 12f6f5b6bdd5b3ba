#pragma once

#include "image/datacontainer.h"
#include "image/textlines.h"

// The Motorola S-record text of an image, as a read saves it: an S0 header without a
// name, data records of 16 bytes from offset 0 to the image's length (the last one
// shorter when the length is not a multiple of 16), a count record of the data records
// (S5, or S6 past 65,535 records), and the end record with start address 0. The records
// carry the shortest address that reaches the whole image: S1/S9 (16 bits) up to 64 KB,
// S2/S8 (24 bits) up to 16 MB, S3/S7 (32 bits) beyond. An empty image is the header,
// the count 0 and the end record.
TextLines SRecordLines(const DataContainer& image);
