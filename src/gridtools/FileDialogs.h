#pragma once

class QFileDialog;

// Keeps a file dialog from opening the files it lists: their type and icon come from the name
// alone. Opening and closing a catalogue file (or its log) that this process holds open would drop
// the process's locks on it (see HeldFiles).
void keepFromFileContents(QFileDialog* dialog);
