// The four-decimal money type: a signed 64-bit count of ten-thousandths.
#pragma once

#include <QString>
#include <cstdint>
#include <compare>
#include <optional>

namespace comune {

class Fisso {
public:
    constexpr Fisso() = default;
    static constexpr Fisso daDecimillesimi(std::int64_t n) { Fisso f; f.n_ = n; return f; }
    static constexpr Fisso daIntero(std::int64_t n) { return daDecimillesimi(n * 10000); }
    // A double rounds to the nearest ten-thousandth, ties to the even neighbour. The
    // double's exact value decides: 0.03125 is a tie (gives 0.0312), while the double
    // nearest 0.00015 lies just below the half-way point and gives 0.0001.
    // A value out of range saturates at the largest or smallest count; not a number gives 0.
    static Fisso daDouble(double v);
    // As daDouble, but nothing when the value cannot be held (overflow, infinity, NaN):
    // the caller then leaves its target as it was.
    static std::optional<Fisso> daDoubleControllato(double v);
    // Exact reading of a decimal text ("12.3456", "-0.5", "7"); more than four decimals
    // round half to even; false when the text is not a decimal number.
    static bool daTesto(const QString& testo, Fisso* out);

    constexpr std::int64_t decimillesimi() const { return n_; }
    double aDouble() const { return static_cast<double>(n_) / 10000.0; }
    // "12.3400" style text with a point and four decimals, for binding exact values.
    QString testo() const;

    // Int: the largest whole number not greater than the value (Int(-1.5) = -2).
    Fisso parteIntera() const;
    // The largest multiple of 0.01 not greater than the value.
    Fisso tagliaCentesimi() const;

    constexpr Fisso operator+(Fisso o) const { return daDecimillesimi(n_ + o.n_); }
    constexpr Fisso operator-(Fisso o) const { return daDecimillesimi(n_ - o.n_); }
    constexpr Fisso operator-() const { return daDecimillesimi(-n_); }
    Fisso& operator+=(Fisso o) { n_ += o.n_; return *this; }
    Fisso& operator-=(Fisso o) { n_ -= o.n_; return *this; }
    // Product of two fixed-point values, rounded to four decimals half to even.
    Fisso operator*(Fisso o) const;
    constexpr auto operator<=>(const Fisso&) const = default;

private:
    std::int64_t n_ = 0;
};

}  // namespace comune
