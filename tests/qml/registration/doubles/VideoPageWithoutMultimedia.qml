import QtQuick 2.15
import QtMultimedia 9.0

// The identity video page where the multimedia module cannot be loaded: the import above names a
// version no installation has, as a missing module does.
Item {
}
