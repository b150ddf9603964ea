#pragma once
// fontconfig's set-up, made cheaper; only the program calls it, before its window is built.

// Sets fontconfig up from the user's configuration as its own first use would, but without
// parsing the templates of optional rules, which only its listing tools read: a third of the
// font set-up's time. Call before the toolkit first uses a font; where fontconfig's own set-up
// is needed (no cache folder configured, or its debugging output asked for), it is left to it.
void setUpFontconfig();
