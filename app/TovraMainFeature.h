#pragma once

#include "app/TovraMainState.h"

#include <QObject>

class tovraMain;

// A feature of the application controller: it shares the controller's state and reaches the
// other features through the controller's own members. Lives on the GUI thread.
class TovraMainFeature : public QObject
{
    Q_OBJECT
public:
    TovraMainFeature(tovraMain &main, TovraMainState &state)
        : m_main(main)
        , m_state(state)
    { }

protected:
    tovraMain &m_main;
    TovraMainState &m_state;
};
