import QtMultimedia 5.8

// One start of a DynamicSoundEffect; the only file of the window that needs the multimedia module.
SoundEffect {
}
