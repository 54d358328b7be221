import QtQuick 2.9
import com.tovra.models 1.0

// The contact lists' sorted view of a directory, without the signed-in user.
SortedDirectoryModel {
    dynamicSortFilter: true
    filterSelf: true
    username: tovraDashboardData.myUserId
}
