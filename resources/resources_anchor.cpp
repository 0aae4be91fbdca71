// Anchor for the resource library; the files live in the Qt resource system.
