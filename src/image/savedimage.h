#pragma once

#include <string>

#include "image/datacontainer.h"
#include "image/sourceformat.h"

// The bytes of a file that holds the image in a saved format (IsSavedFormat), as a read
// saves it: Intel HEX (SaveHex, with the marker asked for) or S-record text (SRecordLines),
// each line ended by CR LF; raw binary, the image's bytes from offset 0 to its length.
// Every reader of this folder gives the image back from them. ELF gives nothing.
std::string SavedImageBytes(const DataContainer& image, SourceFormat format,
                            DataContainer::HexMarker marker = DataContainer::HexMarker::None);
