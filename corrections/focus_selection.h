#pragma once
// A text box selects its text when the focus comes in by Tab and drops the selection when the
// focus leaves. The toolkit tells assistive technology of both as selection changes, the first
// before the focus itself and the second once the focus has left, so a screen reader says the
// name twice on the way in ("Late Window", "selected", then the box with its text) and "Text
// unselected." on the way out. Those two, and the caret moves that go with them, are left
// unsaid: the focus event says the box, its text and its selection. A selection or a caret move
// the agent makes in the focused box is still told.

// Installs it once for the whole program, before any handler installed later; later calls do
// nothing.
void leaveFocusSelectionsUnsaid();
