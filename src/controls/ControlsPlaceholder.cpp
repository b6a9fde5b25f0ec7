// Replaced by the controls of this folder.
