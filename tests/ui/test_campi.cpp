#include "piattaforma/ui/campi.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using ui::CampoData;
using ui::CampoNumero;

namespace {

TEST(CampoData, MostraLaMascheraConITrattiniBassi)
{
    CampoData c;
    EXPECT_EQ(c.testo(), "__/__/____");
    EXPECT_TRUE(c.vuota());

    QTest::keyClicks(&c, "0503");
    EXPECT_EQ(c.testo(), "05/03/____");
    EXPECT_FALSE(c.vuota());
    QTest::keyClicks(&c, "2006");
    EXPECT_EQ(c.testo(), "05/03/2006");

    // letters do not enter a date
    c.impostaTesto("");
    c.setCursorPosition(0);
    QTest::keyClicks(&c, "ab12");
    EXPECT_EQ(c.testo(), "12/__/____");
}

TEST(CampoData, TestoImpostato)
{
    CampoData c;
    c.impostaTesto("__/__/2014");
    EXPECT_EQ(c.testo(), "__/__/2014");
    c.impostaTesto("31/12/2004");
    EXPECT_EQ(c.testo(), "31/12/2004");
    c.impostaTesto("");
    EXPECT_TRUE(c.vuota());
}

TEST(CampoNumero, IlValoreCambiaSoloAllaConferma)
{
    CampoNumero c;
    c.impostaDecimali(2);
    EXPECT_EQ(c.text(), "0,00");
    c.impostaValore(42.3);
    EXPECT_EQ(c.text(), "42,30");

    QSignalSpy confermato(&c, &CampoNumero::valoreConfermato);
    c.selectAll();
    QTest::keyClicks(&c, "12,5");
    EXPECT_EQ(c.text(), "12,5");
    EXPECT_DOUBLE_EQ(c.valore(), 42.3) << "typing alone must not change the value";
    EXPECT_DOUBLE_EQ(c.valoreDelTesto(), 12.5);
    EXPECT_DOUBLE_EQ(c.conferma(), 12.5);
    EXPECT_DOUBLE_EQ(c.valore(), 12.5);
    ASSERT_EQ(confermato.count(), 1);
    EXPECT_DOUBLE_EQ(confermato.at(0).at(0).toDouble(), 12.5);

    // an emptied field commits as 0
    c.clear();
    EXPECT_DOUBLE_EQ(c.conferma(), 0);
}

TEST(CampoNumero, SoloCifreVirgolaESegnoQuandoAmmesso)
{
    CampoNumero intero;
    QTest::keyClicks(&intero, "1a2,3-");
    EXPECT_EQ(intero.text(), "0123") << "a whole-number field takes digits only";
    EXPECT_DOUBLE_EQ(intero.conferma(), 123);

    CampoNumero decimale;
    decimale.impostaDecimali(2);
    decimale.impostaNegativi(true);
    decimale.clear();
    QTest::keyClicks(&decimale, "-2,3,4");
    EXPECT_EQ(decimale.text(), "-2,34");
    EXPECT_DOUBLE_EQ(decimale.conferma(), -2.34);
    decimale.impostaValore(-2.3);
    EXPECT_EQ(decimale.text(), "-2,30");
}

TEST(CampoNumero, IlTastoDecimaleDelTastierinoDaLaVirgola)
{
    CampoNumero c;
    c.impostaDecimali(2);
    c.clear();
    QTest::keyClicks(&c, "7");
    QTest::keyClick(&c, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClicks(&c, "5");
    EXPECT_EQ(c.text(), "7,5");
    EXPECT_DOUBLE_EQ(c.conferma(), 7.5);
}

TEST(CampoNumero, VirgolaDecimaleConOgniLinguaDellaMacchina)
{
    for (const QLocale& l : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(l);
        CampoNumero c;
        c.impostaDecimali(2);
        c.impostaValore(1234.5);
        EXPECT_EQ(c.text(), "1234,50") << l.name().toStdString();
    }
    QLocale::setDefault(QLocale::c());
}

}  // namespace
