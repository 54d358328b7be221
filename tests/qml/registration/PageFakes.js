// Shared state of the registration page tests: the runner keeps one instance of each fake for all
// the tests of a file, so each test starts from here.
function reset(helper, env, settings, window) {
    helper.resetRecords();
    env.emailAsUserIdMode = true;
    env.userNameRules = "^[A-Za-z0-9._-]+$";
    env.isOnPrem = false;
    env.friendFinder = true;
    settings.isProfessional = false;
    settings.nextGenUI = false;
    window.messageBoxes = [];
    window.registrationCalls = [];
}

// A point inside `text` over the link to `href`, found by the text's own hit test; null when the
// link is not drawn inside the item, where a click reaches it.
function linkPoint(text, href) {
    for (var y = 1; y < text.height; y += 2) {
        for (var x = 1; x < text.width; x += 2) {
            if (text.linkAt(x, y) === href)
                return { x: x, y: y };
        }
    }
    return null;
}
