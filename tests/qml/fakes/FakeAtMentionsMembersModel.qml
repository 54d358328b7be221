import QtQml 2.15
import com.tovra.testing 1.0

// Stand-in for the open conversation's mention candidates: "all" first, then the members. Tests
// replace the rows with setMembers([...]) and bring these back with useDefaultMembers().
MemberListStandIn {
    id: model

    Component.onCompleted: useDefaultMembers()

    function useDefaultMembers() {
        setMembers([
            { userName: "all", displayName: "All Users", firstName: "", lastName: "" },
            { userName: "alex", displayName: "Alex Sample", firstName: "Alex", lastName: "Sample" },
            { userName: "kim", displayName: "Kim de la Test", firstName: "Kim", lastName: "de la Test" },
            { userName: "robin", displayName: "robin", firstName: "", lastName: "" }
        ]);
    }
}
