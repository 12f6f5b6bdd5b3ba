#pragma once

// An exclusive advisory lock on an open file, so that programs sharing the file take
// turns: waits while another holds it; released when the descriptor is closed. False
// with errno set when the system refuses it.
bool LockExclusive(int fd);
