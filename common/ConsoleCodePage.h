#pragma once
// The console programs write their lines in the local 8-bit code page (the journal's). A Windows
// console shows bytes in its own OEM code page (866 on a Russian Windows), so Cyrillic would come
// out garbled there: the console is told to read the program's code page instead. Elsewhere, and
// when the output goes to a file or a pipe, nothing changes.

namespace console {

void useLocalCodePage();

} // namespace console
