.pragma library

// Whether the create-account screens take `confirmation` for `password`: four characters or more,
// at least as long as the password, and the same.
function confirms(password, confirmation) {
    return confirmation.length > 3 && confirmation.length >= password.length && confirmation === password;
}
