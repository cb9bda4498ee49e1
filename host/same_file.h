// Whether two paths name one file, so that a program can refuse to write an
// output over another output or over its own input.
#pragma once

#include <string>

// Two paths that both lead to something (symbolic links followed) name one
// file when it is the same device and inode: ./x, a/../x, a hard link and a
// link to x all name x. Two that lead to nothing yet name one file when they
// are the same path once the folders that exist are resolved and ".", ".."
// and repeated slashes are taken out. One of each is never the same file.
bool same_file(const std::string &a, const std::string &b);
