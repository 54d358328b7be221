import TovraTest 1.0

// The model of one-to-one and group conversations (see support/ConvoListTestModel.cpp).
ConvoListTestModel {
    isRoomList: false
}
