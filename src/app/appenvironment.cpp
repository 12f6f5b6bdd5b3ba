/*
 * Forwards to ModelDirectory, so callers need not include the image header.
 */
#include "app/appenvironment.h"

#include "image/modeldirectory.h"

std::string DefaultModelDirectory() { return ModelDirectory(); }
