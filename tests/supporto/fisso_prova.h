// An amount written as text in a test ("12.34", "-0.5"); a text that is not an amount
// fails the test.
#pragma once

#include <QString>

#include <gtest/gtest.h>

#include "comune/fisso.h"

namespace prova_supporto {

inline comune::Fisso f(const char* t)
{
    comune::Fisso x;
    EXPECT_TRUE(comune::Fisso::daTesto(QString::fromLatin1(t), &x)) << t;
    return x;
}

}  // namespace prova_supporto
