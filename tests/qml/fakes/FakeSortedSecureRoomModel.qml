import TovraTest 1.0

// The real sorted, filtered view over the room model, as the front-end controller sets it up.
SortedConvoView {
    sourceModel: secureRoomModel
}
