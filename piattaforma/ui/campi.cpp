#include "piattaforma/ui/campi.h"

#include "comune/numeri.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace ui {

CampoData::CampoData(QWidget* parent) : QLineEdit(parent)
{
    // '0' positions take a digit but may stay blank, so a partly typed date keeps its
    // underscores and the checks see it as the user left it.
    setInputMask(QStringLiteral("00/00/0000;_"));
}

void CampoData::impostaTesto(const QString& testo)
{
    setText(testo);
}

CampoNumero::CampoNumero(QWidget* parent) : QLineEdit(parent)
{
    aggiornaValidatore();
    impostaValore(0);
}

void CampoNumero::impostaDecimali(int decimali)
{
    decimali_ = decimali < 0 ? 0 : decimali;
    aggiornaValidatore();
    impostaValore(valore_);
}

void CampoNumero::impostaNegativi(bool ammessi)
{
    negativi_ = ammessi;
    aggiornaValidatore();
}

void CampoNumero::aggiornaValidatore()
{
    QString schema = negativi_ ? QStringLiteral("-?[0-9]*") : QStringLiteral("[0-9]*");
    if (decimali_ > 0)
        schema += QStringLiteral("(,[0-9]*)?");
    setValidator(new QRegularExpressionValidator(QRegularExpression(schema), this));
}

void CampoNumero::impostaValore(double v)
{
    valore_ = v;
    const QString maschera = decimali_ > 0 ? QStringLiteral("0.") + QString(decimali_, u'0') : QStringLiteral("0");
    setText(comune::FormattaMaschera(v, maschera));
}

double CampoNumero::valoreDelTesto() const
{
    QString t = text();
    t.replace(u',', u'.');
    return comune::Val(t);
}

double CampoNumero::conferma()
{
    valore_ = valoreDelTesto();
    emit valoreConfermato(valore_);
    return valore_;
}

void CampoNumero::keyPressEvent(QKeyEvent* e)
{
    // The numeric pad's decimal key types the decimal comma, whatever the keyboard layout.
    if ((e->modifiers() & Qt::KeypadModifier) && (e->key() == Qt::Key_Period || e->key() == Qt::Key_Comma)) {
        QKeyEvent virgola(e->type(), Qt::Key_Comma, e->modifiers(), QStringLiteral(","));
        QLineEdit::keyPressEvent(&virgola);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

}  // namespace ui
