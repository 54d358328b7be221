import QtQuick 2.9
import QtQuick.Controls 2.2
import "../style.js" as TovraStyle

// Phone-number field with a country calling-code picker; composes the number as "+<code><digits>".
Rectangle {
    id: root

    property string countrycode: "+1"
    property string phoneNumber: "+1"
    property string phoneNumberRaw: phoneEntry.justNumber
    property bool phoneNumberValid: phoneEntry.justNumber.length >= 8 && phoneEntry.justNumber.length <= 15
    property alias flagImg: chosenFlag.source
    property alias placeholderText: phoneEntry.placeholderText
    property bool lightTheme: false

    signal returnPressed()

    color: "transparent"
    width: 300
    height: 40
    z: 100
    smooth: true

    states: State {
        name: "dropDown"
        PropertyChanges { target: dropDown; height: 240 }
    }

    ListModel {
        id: items
        ListElement { name: "United States"; code: "1"; country: "us" }
        ListElement { name: "United Kingdom"; code: "44"; country: "gb" }
        ListElement { name: "Afghanistan"; code: "93"; country: "af" }
        ListElement { name: "Albania"; code: "355"; country: "al" }
        ListElement { name: "Algeria"; code: "213"; country: "dz" }
        ListElement { name: "American Samoa"; code: "1684"; country: "as" }
        ListElement { name: "Andorra"; code: "376"; country: "ad" }
        ListElement { name: "Angola"; code: "244"; country: "ao" }
        ListElement { name: "Anguilla"; code: "1264"; country: "ai" }
        ListElement { name: "Antigua and Barbuda"; code: "1268"; country: "ag" }
        ListElement { name: "Argentina"; code: "54"; country: "ar" }
        ListElement { name: "Armenia"; code: "374"; country: "am" }
        ListElement { name: "Aruba"; code: "297"; country: "aw" }
        ListElement { name: "Australia"; code: "61"; country: "au" }
        ListElement { name: "Austria"; code: "43"; country: "at" }
        ListElement { name: "Azerbaijan"; code: "994"; country: "az" }
        ListElement { name: "Bahamas"; code: "1242"; country: "bs" }
        ListElement { name: "Bahrain"; code: "973"; country: "bh" }
        ListElement { name: "Bangladesh"; code: "880"; country: "bd" }
        ListElement { name: "Barbados"; code: "1246"; country: "bb" }
        ListElement { name: "Belarus"; code: "375"; country: "by" }
        ListElement { name: "Belgium"; code: "32"; country: "be" }
        ListElement { name: "Belize"; code: "501"; country: "bz" }
        ListElement { name: "Benin"; code: "229"; country: "bj" }
        ListElement { name: "Bermuda"; code: "1441"; country: "bm" }
        ListElement { name: "Bhutan"; code: "975"; country: "bt" }
        ListElement { name: "Bolivia"; code: "591"; country: "bo" }
        ListElement { name: "Bosnia and Herzegovina"; code: "387"; country: "ba" }
        ListElement { name: "Botswana"; code: "267"; country: "bw" }
        ListElement { name: "Brazil"; code: "55"; country: "br" }
        ListElement { name: "Brunei"; code: "673"; country: "bn" }
        ListElement { name: "Bulgaria"; code: "359"; country: "bg" }
        ListElement { name: "Burkina Faso"; code: "226"; country: "bf" }
        ListElement { name: "Burundi"; code: "257"; country: "bi" }
        ListElement { name: "Cambodia"; code: "855"; country: "kh" }
        ListElement { name: "Cameroon"; code: "237"; country: "cm" }
        ListElement { name: "Canada"; code: "1"; country: "ca" }
        ListElement { name: "Cape Verde"; code: "238"; country: "cv" }
        ListElement { name: "Cayman Islands"; code: "1345"; country: "ky" }
        ListElement { name: "Central African Republic"; code: "236"; country: "cf" }
        ListElement { name: "Chad"; code: "235"; country: "td" }
        ListElement { name: "Chile"; code: "56"; country: "cl" }
        ListElement { name: "China"; code: "86"; country: "cn" }
        ListElement { name: "Colombia"; code: "57"; country: "co" }
        ListElement { name: "Comoros and Mayotte"; code: "269"; country: "km" }
        ListElement { name: "Congo"; code: "242"; country: "cg" }
        ListElement { name: "Congo Dem Rep"; code: "243"; country: "cd" }
        ListElement { name: "Cook Islands"; code: "682"; country: "ck" }
        ListElement { name: "Costa Rica"; code: "506"; country: "cr" }
        ListElement { name: "Cote d'Ivoire"; code: "225"; country: "ci" }
        ListElement { name: "Croatia"; code: "385"; country: "hr" }
        ListElement { name: "Cuba"; code: "53"; country: "cu" }
        ListElement { name: "Curaçao"; code: "599"; country: "cw" }
        ListElement { name: "Cyprus"; code: "357"; country: "cy" }
        ListElement { name: "Czech Republic"; code: "420"; country: "cz" }
        ListElement { name: "Denmark"; code: "45"; country: "dk" }
        ListElement { name: "Djibouti"; code: "253"; country: "dj" }
        ListElement { name: "Dominica"; code: "1767"; country: "dm" }
        ListElement { name: "Dominican Republic"; code: "1809"; country: "do" }
        ListElement { name: "Ecuador"; code: "593"; country: "ec" }
        ListElement { name: "Egypt"; code: "20"; country: "eg" }
        ListElement { name: "El Salvador"; code: "503"; country: "sv" }
        ListElement { name: "Equatorial Guinea"; code: "240"; country: "gq" }
        ListElement { name: "Eritrea"; code: "291"; country: "er" }
        ListElement { name: "Estonia"; code: "372"; country: "ee" }
        ListElement { name: "Ethiopia"; code: "251"; country: "et" }
        ListElement { name: "Falkland Islands"; code: "500"; country: "fk" }
        ListElement { name: "Faroe Islands"; code: "298"; country: "fo" }
        ListElement { name: "Fiji"; code: "679"; country: "fj" }
        ListElement { name: "Finland"; code: "358"; country: "fi" }
        ListElement { name: "France"; code: "33"; country: "fr" }
        ListElement { name: "French Polynesia"; code: "689"; country: "pf" }
        ListElement { name: "Gabon"; code: "241"; country: "ga" }
        ListElement { name: "Gambia"; code: "220"; country: "gm" }
        ListElement { name: "Georgia"; code: "995"; country: "ge" }
        ListElement { name: "Germany"; code: "49"; country: "de" }
        ListElement { name: "Ghana"; code: "233"; country: "gh" }
        ListElement { name: "Gibraltar"; code: "350"; country: "gi" }
        ListElement { name: "Greece"; code: "30"; country: "gr" }
        ListElement { name: "Greenland"; code: "299"; country: "gl" }
        ListElement { name: "Grenada"; code: "1473"; country: "gd" }
        ListElement { name: "Guam"; code: "1671"; country: "gu" }
        ListElement { name: "Guatemala"; code: "502"; country: "gt" }
        ListElement { name: "Guinea"; code: "224"; country: "gn" }
        ListElement { name: "Guinea Bissau"; code: "245"; country: "gw" }
        ListElement { name: "Guyana"; code: "592"; country: "gy" }
        ListElement { name: "Haiti"; code: "509"; country: "ht" }
        ListElement { name: "Honduras"; code: "504"; country: "hn" }
        ListElement { name: "Hong Kong"; code: "852"; country: "hk" }
        ListElement { name: "Hungary"; code: "36"; country: "hu" }
        ListElement { name: "Iceland"; code: "354"; country: "is" }
        ListElement { name: "India"; code: "91"; country: "in" }
        ListElement { name: "Indonesia"; code: "62"; country: "id" }
        ListElement { name: "Iran"; code: "98"; country: "ir" }
        ListElement { name: "Iraq"; code: "964"; country: "iq" }
        ListElement { name: "Ireland"; code: "353"; country: "ie" }
        ListElement { name: "Israel"; code: "972"; country: "il" }
        ListElement { name: "Italy"; code: "39"; country: "it" }
        ListElement { name: "Jamaica"; code: "1876"; country: "jm" }
        ListElement { name: "Japan"; code: "81"; country: "jp" }
        ListElement { name: "Jordan"; code: "962"; country: "jo" }
        ListElement { name: "Kazakhstan"; code: "7"; country: "kz" }
        ListElement { name: "Kenya"; code: "254"; country: "ke" }
        ListElement { name: "Kiribati"; code: "686"; country: "ki" }
        ListElement { name: "Korea, North"; code: "850"; country: "kp" }
        ListElement { name: "Korea, South"; code: "82"; country: "kr" }
        ListElement { name: "Kuwait"; code: "965"; country: "kw" }
        ListElement { name: "Kyrgyzstan"; code: "996"; country: "kg" }
        ListElement { name: "Laos"; code: "856"; country: "la" }
        ListElement { name: "Latvia"; code: "371"; country: "lv" }
        ListElement { name: "Lebanon"; code: "961"; country: "lb" }
        ListElement { name: "Lesotho"; code: "266"; country: "ls" }
        ListElement { name: "Liberia"; code: "231"; country: "lr" }
        ListElement { name: "Libya"; code: "218"; country: "ly" }
        ListElement { name: "Liechtenstein"; code: "423"; country: "li" }
        ListElement { name: "Lithuania"; code: "370"; country: "lt" }
        ListElement { name: "Luxembourg"; code: "352"; country: "lu" }
        ListElement { name: "Macao"; code: "853"; country: "mo" }
        ListElement { name: "Macedonia"; code: "389"; country: "mk" }
        ListElement { name: "Madagascar"; code: "261"; country: "mg" }
        ListElement { name: "Malawi"; code: "265"; country: "mw" }
        ListElement { name: "Malaysia"; code: "60"; country: "my" }
        ListElement { name: "Maldives"; code: "960"; country: "mv" }
        ListElement { name: "Mali"; code: "223"; country: "ml" }
        ListElement { name: "Malta"; code: "356"; country: "mt" }
        ListElement { name: "Marshall Islands"; code: "692"; country: "mh" }
        ListElement { name: "Martinique"; code: "596"; country: "mq" }
        ListElement { name: "Mauritania"; code: "222"; country: "mr" }
        ListElement { name: "Mauritius"; code: "230"; country: "mu" }
        ListElement { name: "Mexico"; code: "52"; country: "mx" }
        ListElement { name: "Micronesia"; code: "691"; country: "fm" }
        ListElement { name: "Moldova"; code: "373"; country: "md" }
        ListElement { name: "Monaco"; code: "377"; country: "mc" }
        ListElement { name: "Mongolia"; code: "976"; country: "mn" }
        ListElement { name: "Montenegro"; code: "382"; country: "me" }
        ListElement { name: "Montserrat"; code: "1664"; country: "ms" }
        ListElement { name: "Morocco"; code: "212"; country: "ma" }
        ListElement { name: "Mozambique"; code: "258"; country: "mz" }
        ListElement { name: "Myanmar"; code: "95"; country: "mm" }
        ListElement { name: "Namibia"; code: "264"; country: "na" }
        ListElement { name: "Nauru"; code: "674"; country: "nr" }
        ListElement { name: "Nepal"; code: "977"; country: "np" }
        ListElement { name: "Netherlands"; code: "31"; country: "nl" }
        ListElement { name: "New Caledonia"; code: "687"; country: "nc" }
        ListElement { name: "New Zealand"; code: "64"; country: "nz" }
        ListElement { name: "Nicaragua"; code: "505"; country: "ni" }
        ListElement { name: "Niger"; code: "227"; country: "ne" }
        ListElement { name: "Nigeria"; code: "234"; country: "ng" }
        ListElement { name: "Niue"; code: "683"; country: "nu" }
        ListElement { name: "Norfolk Island"; code: "6723"; country: "nf" }
        ListElement { name: "Northern Mariana Islands"; code: "1"; country: "mp" }
        ListElement { name: "Norway"; code: "47"; country: "no" }
        ListElement { name: "Oman"; code: "968"; country: "om" }
        ListElement { name: "Pakistan"; code: "92"; country: "pk" }
        ListElement { name: "Palau"; code: "680"; country: "pw" }
        ListElement { name: "Palestine"; code: "970"; country: "ps" }
        ListElement { name: "Panama"; code: "507"; country: "pa" }
        ListElement { name: "Papua New Guinea"; code: "675"; country: "pg" }
        ListElement { name: "Paraguay"; code: "595"; country: "py" }
        ListElement { name: "Peru"; code: "51"; country: "pe" }
        ListElement { name: "Philippines"; code: "63"; country: "ph" }
        ListElement { name: "Poland"; code: "48"; country: "pl" }
        ListElement { name: "Portugal"; code: "351"; country: "pt" }
        ListElement { name: "Puerto Rico"; code: "1787"; country: "pr" }
        ListElement { name: "Qatar"; code: "974"; country: "qa" }
        ListElement { name: "Romania"; code: "40"; country: "ro" }
        ListElement { name: "Russia"; code: "7"; country: "ru" }
        ListElement { name: "Rwanda"; code: "250"; country: "rw" }
        ListElement { name: "Saint Barthélemy"; code: "590"; country: "bl" }
        ListElement { name: "Saint Helena"; code: "290"; country: "sh" }
        ListElement { name: "Saint Kitts and Nevis"; code: "1869"; country: "kn" }
        ListElement { name: "Saint Lucia"; code: "1758"; country: "lc" }
        ListElement { name: "Saint Martin"; code: "590"; country: "mf" }
        ListElement { name: "Saint Vincent Grenadines"; code: "1784"; country: "vc" }
        ListElement { name: "Samoa"; code: "685"; country: "ws" }
        ListElement { name: "San Marino"; code: "378"; country: "sm" }
        ListElement { name: "Sao Tome and Principe"; code: "239"; country: "st" }
        ListElement { name: "Saudi Arabia"; code: "966"; country: "sa" }
        ListElement { name: "Senegal"; code: "221"; country: "sn" }
        ListElement { name: "Serbia"; code: "381"; country: "rs" }
        ListElement { name: "Seychelles"; code: "248"; country: "sc" }
        ListElement { name: "Sierra Leone"; code: "232"; country: "sl" }
        ListElement { name: "Singapore"; code: "65"; country: "sg" }
        ListElement { name: "Slovakia"; code: "421"; country: "sk" }
        ListElement { name: "Slovenia"; code: "386"; country: "si" }
        ListElement { name: "Solomon Islands"; code: "677"; country: "sb" }
        ListElement { name: "Somalia"; code: "252"; country: "so" }
        ListElement { name: "SouthAfrica"; code: "27"; country: "za" }
        ListElement { name: "South Sudan"; code: "211"; country: "ss" }
        ListElement { name: "Spain"; code: "34"; country: "es" }
        ListElement { name: "Sri Lanka"; code: "94"; country: "lk" }
        ListElement { name: "Sudan"; code: "249"; country: "sd" }
        ListElement { name: "Suriname"; code: "597"; country: "sr" }
        ListElement { name: "Swaziland"; code: "268"; country: "sz" }
        ListElement { name: "Sweden"; code: "46"; country: "se" }
        ListElement { name: "Switzerland"; code: "41"; country: "ch" }
        ListElement { name: "Syria"; code: "963"; country: "sy" }
        ListElement { name: "Taiwan"; code: "886"; country: "tw" }
        ListElement { name: "Tajikistan"; code: "992"; country: "tj" }
        ListElement { name: "Tanzania"; code: "255"; country: "tz" }
        ListElement { name: "Thailand"; code: "66"; country: "th" }
        ListElement { name: "Timor-Leste"; code: "670"; country: "tl" }
        ListElement { name: "Togo"; code: "228"; country: "tg" }
        ListElement { name: "Tokelau"; code: "690"; country: "tk" }
        ListElement { name: "Tonga"; code: "676"; country: "to" }
        ListElement { name: "Trinidad and Tobago"; code: "1868"; country: "tt" }
        ListElement { name: "Tunisia"; code: "216"; country: "tn" }
        ListElement { name: "Turkey"; code: "90"; country: "tr" }
        ListElement { name: "Turkmenistan"; code: "993"; country: "tm" }
        ListElement { name: "Turks and Caicos"; code: "1649"; country: "tc" }
        ListElement { name: "Tuvalu"; code: "688"; country: "tv" }
        ListElement { name: "Uganda"; code: "256"; country: "ug" }
        ListElement { name: "Ukraine"; code: "380"; country: "ua" }
        ListElement { name: "United Arab Emirates"; code: "971"; country: "ae" }
        ListElement { name: "Uruguay"; code: "598"; country: "uy" }
        ListElement { name: "Uzbekistan"; code: "998"; country: "uz" }
        ListElement { name: "Vanuatu"; code: "678"; country: "vu" }
        ListElement { name: "Vatican City"; code: "379"; country: "va" }
        ListElement { name: "Venezuela"; code: "58"; country: "ve" }
        ListElement { name: "Vietnam"; code: "84"; country: "vn" }
        ListElement { name: "Virgin Islands, British"; code: "1284"; country: "vg" }
        ListElement { name: "Virgin Islands, US"; code: "1340"; country: "vi" }
        ListElement { name: "Wallis and Futuna"; code: "681"; country: "wf" }
        ListElement { name: "Yemen"; code: "967"; country: "ye" }
        ListElement { name: "Zambia"; code: "260"; country: "zm" }
        ListElement { name: "Zimbabwe"; code: "263"; country: "zw" }
    }

    Rectangle {
        id: chosenItem
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.topMargin: 10
        width: root.width
        height: 30
        radius: 4
        color: "transparent"
        smooth: true

        Rectangle {
            id: chosenFlagContainer
            objectName: "chosenFlagContainer"
            anchors.left: parent.left
            anchors.leftMargin: 15
            anchors.top: parent.top
            width: 22
            height: 16
            color: root.lightTheme ? TovraStyle.pureBlack : TovraStyle.pureWhite

            Image {
                id: chosenFlag
                objectName: "chosenFlag"
                anchors.centerIn: parent
                width: 24
                height: 24
                source: "qrc:/images/flags/us.png"

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.toggleDropDown()
                }
            }
        }

        StandardIcon {
            id: downArrow
            objectName: "downArrow"
            width: TovraStyle.zoom(14)
            height: TovraStyle.zoom(14)
            anchors.left: chosenFlagContainer.right
            anchors.leftMargin: TovraStyle.zoom(10)
            anchors.verticalCenter: chosenFlagContainer.verticalCenter
            name: "dropdown_arrow"
            color: root.lightTheme ? TovraStyle.pureBlack : TovraStyle.pureWhite
            onClicked: root.toggleDropDown()
        }

        TextField {
            id: phoneEntry
            objectName: "phoneEntry"
            property string justNumber: ""

            anchors.left: downArrow.right
            anchors.leftMargin: TovraStyle.zoom(10)
            anchors.verticalCenter: chosenFlagContainer.verticalCenter
            placeholderText: "Enter mobile number"
            validator: RegExpValidator { regExp: /[0-9\-]+/ }
            font.pointSize: TovraStyle.fontSize(15)
            font.family: fonts.osReg.name
            color: text.length === 0 ? "#666666"
                                     : (root.lightTheme ? TovraStyle.pureBlack : TovraStyle.pureWhite)
            background: Rectangle {
                implicitWidth: 200
                implicitHeight: 24
                color: "transparent"
            }

            // Trimming the text re-enters this handler, so digits come off one at a time until at
            // most 15 remain; the outer run then composes the number from the final digits.
            onTextChanged: {
                justNumber = replaceAll(text, "-", "");
                if (justNumber.length > 15)
                    text = text.slice(0, -1);
                root.phoneNumber = root.countrycode + justNumber;
            }
            onAccepted: root.returnPressed()

            function replaceAll(str, find, replace) {
                return str.replace(new RegExp(find, "g"), replace);
            }
        }

        Rectangle {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: root.width
            height: 1
            color: root.lightTheme ? TovraStyle.pureBlack : TovraStyle.pureWhite
        }
    }

    Popup {
        id: dropDown
        objectName: "dropDown"
        width: 300
        height: 0
        padding: 0
        clip: true
        // Shown exactly while the state gives it a height; closing by Escape or an outside press
        // returns the state too, so the next toggle opens it again.
        onHeightChanged: height > 0 ? open() : close()
        onClosed: {
            if (root.state === "dropDown")
                root.state = "";
        }

        background: Rectangle {
            radius: 4
            color: root.lightTheme ? TovraStyle.pureWhite : TovraStyle.pureBlack
            border.color: TovraStyle.middleGray
            border.width: TovraStyle.zoom(1)
        }

        contentItem: Item {
            ListView {
                id: listView
                objectName: "listView"
                anchors.fill: parent
                anchors.margins: 5
                clip: true
                model: items
                currentIndex: 0
                boundsBehavior: Flickable.StopAtBounds

                ScrollBar.vertical: ScrollBar {
                    id: control
                    objectName: "control"
                    parent: listView.parent
                    anchors.top: listView.top
                    anchors.bottom: listView.bottom
                    anchors.right: listView.right
                    anchors.rightMargin: 4
                    orientation: Qt.Vertical
                    policy: ScrollBar.AlwaysOn
                    active: true
                    implicitWidth: TovraStyle.zoom(12)
                    leftPadding: TovraStyle.zoom(6)
                    rightPadding: TovraStyle.zoom(0)
                    contentItem: Rectangle {
                        color: TovraStyle.middleGray
                        radius: TovraStyle.zoom(3)
                    }
                }

                delegate: Item {
                    id: row
                    required property string name
                    required property string code
                    required property string country

                    width: listView.width
                    height: 30

                    Image {
                        id: flag
                        anchors.left: parent.left
                        anchors.leftMargin: 5
                        anchors.top: parent.top
                        width: 24
                        height: 24
                        source: "qrc:/images/flags/" + row.country + ".png"
                    }

                    Text {
                        anchors.verticalCenter: flag.verticalCenter
                        anchors.left: flag.right
                        anchors.leftMargin: 10
                        textFormat: Text.PlainText
                        text: row.name + "  +" + row.code
                        color: root.lightTheme ? TovraStyle.pureBlack : TovraStyle.pureWhite
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.select(row.country, row.code)
                    }
                }
            }
        }
    }

    function toggleDropDown() {
        state = state === "dropDown" ? "" : "dropDown";
    }

    function select(country, code) {
        state = "";
        chosenFlag.source = "qrc:/images/flags/" + country + ".png";
        countrycode = "+" + code;
        phoneNumber = countrycode + phoneEntry.justNumber;
    }

    function reset() {
        countrycode = "+1";
        phoneNumber = "+1";
        phoneEntry.text = "";
        chosenFlag.source = "qrc:/images/flags/us.png";
    }

    function setFocus() {
        phoneEntry.forceActiveFocus();
    }
}
