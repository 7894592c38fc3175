#pragma once

// What a grid's column holds, told by the window where it lays its columns
// out. The export reads it: a money column goes to a workbook as numbers
// with the two decimals the grid shows, a count as a number, a text column
// (a code, a card number, a name) as text whatever its values look like,
// and every export writes the money as the grid shows it. A column of no
// kind is exported by the type of its values.
enum class TColumnKind
{
    Unset,
    Text,
    Count,
    Money,        // "50.00"
    GroupedMoney, // "1,250.00"
    Date
};
