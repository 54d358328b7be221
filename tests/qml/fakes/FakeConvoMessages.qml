import TovraTest 1.0

// The open conversation's messages: a list model with the real message model's roles, whose rows
// a test writes by role name (see support/MessageListTestModel.cpp).
MessageListTestModel {
}
