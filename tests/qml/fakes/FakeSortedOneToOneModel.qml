import TovraTest 1.0

// The real sorted, filtered view over the conversation model.
SortedConvoView {
    sourceModel: oneToOneModel
}
