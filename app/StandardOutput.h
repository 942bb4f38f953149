#pragma once

// Whether the editor prints its answers to --help and --version itself. A Windows
// window program has no console of its own: its standard output reaches someone
// when it was redirected, or once the program joins the console it was started
// from (the first call joins it), and only then does it print; otherwise Qt
// answers, in a message box there and on standard output elsewhere.
bool PrintsAnswersItself();
