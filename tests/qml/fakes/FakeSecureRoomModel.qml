import TovraTest 1.0

// The room model: the real conversation model's roles, rows written by the tests by role name
// (see support/ConvoListTestModel.cpp).
ConvoListTestModel {
    isRoomList: true
}
