#pragma once

#include <QIcon>

// The program's own icon (a chip with the green lamp), in every size shipped.
QIcon TarvelinIcon();
