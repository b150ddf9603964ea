#pragma once
// A text box selects its text when the focus comes in by Tab and drops the selection when the
// focus leaves. The toolkit tells assistive technology of both as selection changes, the first
// before the focus itself and the second once the focus has left, so a screen reader says the
// name twice on the way in ("Late Window", "selected", then the box with its text) and "Text
// unselected." on the way out. Those two, and the caret moves that go with them, are left
// unsaid: the focus event says the box, its text and its selection. A selection or a caret move
// the agent makes in the focused box is still told.
//
// Measured with Qt 6.4.2, 6.8.2 and 6.11.2: QLineEdit selects on a Tab's focus-in and deselects
// on focus-out, and QWidget::setFocus tells the focus only after both; no upstream report found.
// The canary corrections.focus_selection_test fails once the toolkit tells either selection no
// more.

// Installs it once for the whole program, before any handler installed later; later calls do
// nothing.
void leaveFocusSelectionsUnsaid();
