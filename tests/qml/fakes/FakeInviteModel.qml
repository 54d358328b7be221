import QtQuick 2.9

// Stand-in for the invite list model: the rows a test puts in, with the model's roles. The
// program fills nothing on Linux, so it starts empty.
ListModel {
    // Rows of { displayName, email, cellphone }, in the order given (the model sorts by name).
    function setRows(rows) {
        clear();
        for (var i = 0; i < rows.length; ++i)
            append({ displayName: rows[i].displayName || "", email: rows[i].email || "",
                     cellphone: rows[i].cellphone || "" });
    }
}
