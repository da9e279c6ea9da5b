// The order in which a class's parts are built, checked by the compiler.
// Members are built in the order they are declared and destroyed in the
// reverse order, so a part handed another must be declared above it: it is
// then built before the part that holds it and destroyed after it. Each part
// is declared with the line it stands on, and is handed on only through
// Built<__LINE__>(part), which does not compile when the part is declared
// below the line that hands it:
//
//     Declared<CTimers, __LINE__> m_Timers;
//     Declared<CConnection, __LINE__> m_Connection{Built<__LINE__>(m_Timers)};
#pragma once

template <class Part, int Line> class Declared : public Part {
public:
    using Part::Part;
    static constexpr int kLine = Line;
};

template <int Line, class Part, int PartLine> Part& Built(Declared<Part, PartLine>& part) {
    static_assert(PartLine < Line, "a part is handed on before it is built: declare it higher up");
    return part;
}
