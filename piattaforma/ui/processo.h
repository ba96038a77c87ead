// What both programs set for their own process before their first window.
#pragma once

namespace ui {

// A file size limit (ulimit -f) makes the system end a process that writes past it with
// SIGXFSZ, on the spot and in the middle of its write. With the signal ignored the write
// fails instead (EFBIG), and the program reports that failure as it reports a full disk.
void ignoraLimiteDimensioneFile();

}  // namespace ui
