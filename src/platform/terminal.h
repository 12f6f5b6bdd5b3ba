#pragma once

// What the command line needs to know of the terminal it writes to.

// Whether the descriptor (StandardInput, StandardError of filedescriptor.h) is a terminal.
bool IsTerminal(int fd);

// The width in characters of the terminal on the descriptor (1 for standard output, 2
// for standard error); 0 when it is no terminal or its width is unknown.
int TerminalColumns(int fd);

// Writes to a pipe whose reader has gone fail instead of ending the program (SIGPIPE on
// Linux; Windows has no such signal).
void IgnoreBrokenPipes();

// Standard input, output and error carry the program's bytes as they are: a HEX file read
// to or from "-" keeps its line ends (Windows' text mode would turn "\n" into "\r\n"
// and "\r\n" into "\r\r\n"); nothing to do on Linux.
void UseBinaryStandardStreams();
