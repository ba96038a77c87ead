// The texts of the boxes the message seam recorded since it started, in order: what most
// tests compare after an action.
#pragma once

#include <QStringList>

#include "piattaforma/ui/messaggi.h"

namespace prova_supporto {

inline QStringList testiMessaggi()
{
    QStringList t;
    for (const ui::Messaggio& m : ui::prova::messaggi())
        t << m.testo;
    return t;
}

}  // namespace prova_supporto
