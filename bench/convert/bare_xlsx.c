/*
 * The floor of the conversion benchmark: the sheet tabulix-convert writes for
 * bench/convert/Config.ini, written with libxlsxwriter as directly as it can be.
 * No checks beyond what keeps it correct on the benchmark's file, no layers.
 *
 *     bare_xlsx IN.csv OUT.xlsx
 *
 * Sheet: row 1 the 8 ticked captions (one header format) and the 2 sum names
 * (another); then per CSV row the 8 cells, the dd/mm/yyyy dates of "Fecha" as
 * date serial numbers in a dd/mm/yyyy format, plain decimals as numbers, other
 * non-empty values as strings, empty values as no cell; then the 2 sums as
 * formulas with their results. constant_memory mode, first row frozen, column
 * widths set once at the end from the longest value.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xlsxwriter.h>

#define CSV_COLUMNS 12
#define KEPT 8
#define SUMS 2
#define MAX_TERMS 3

/* The sheet column of "Fecha", whose values are dates dd/mm/yyyy. */
#define DATE_COLUMN 2

/* CSV column of each sheet column A..H, as Config.ini ticks them. */
static const int kKept[KEPT] = {0, 1, 2, 4, 5, 6, 8, 10};
static const char *kSumNames[SUMS] = {"Total con IVA (€)", "Comprobación"};
/* Sheet columns (0-based) of each sum's terms, -1 ends the list. */
static const int kSumTerms[SUMS][MAX_TERMS + 1] = {{4, 5, -1, -1}, {3, 4, 7, -1}};

/* Excel's packed colours of the header styles, as 0xRRGGBB. */
#define DATA_HEADER_FILL 0x4F81BD
#define SUM_HEADER_FILL 0x9BBB59
#define HEADER_FONT 0xFFFFFF

static int widths[KEPT + SUMS];

/* Splits one line (no line end) into fields, unquoting in place; returns the count. */
static int split(char *line, char **fields) {
    int count = 0;
    char *p = line;
    for (;;) {
        if (count == CSV_COLUMNS)
            return count;
        if (*p == '"') {
            char *out = ++p;
            fields[count++] = out;
            for (;;) {
                if (*p == '\0')
                    break;
                if (*p == '"') {
                    if (p[1] == '"') {
                        *out++ = '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                *out++ = *p++;
            }
            /* Anything between the closing quote and the separator is dropped. */
            while (*p && *p != ',')
                ++p;
            char end = *p;
            *out = '\0';
            if (end == '\0')
                return count;
            ++p;
        } else {
            fields[count++] = p;
            while (*p && *p != ',')
                ++p;
            if (*p == '\0')
                return count;
            *p++ = '\0';
        }
    }
}

/* Plain decimal: [+-]digits[(.|,)digits], at most 15 digits, no leading zero. */
static int is_number(const char *s, size_t length, double *value) {
    const char *p = s, *end = s + length;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    while (end > p && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    const char *start = p;
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    const char *digits = p;
    while (p < end && *p >= '0' && *p <= '9')
        ++p;
    int count = (int)(p - digits);
    if (count == 0 || (count > 1 && *digits == '0'))
        return 0;
    char buffer[40];
    if (p < end) {
        if (*p != '.' && *p != ',')
            return 0;
        const char *fraction = ++p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        if (p == fraction || p != end)
            return 0;
        count += (int)(p - fraction);
    }
    if (count > 15)
        return 0;
    size_t n = (size_t)(end - start);
    memcpy(buffer, start, n);
    buffer[n] = '\0';
    char *comma = strchr(buffer, ',');
    if (comma)
        *comma = '.';
    *value = strtod(buffer, NULL);
    return 1;
}

/* dd/mm/yyyy from 1 March 1900 on as a serial number of the 1900 date system. */
static int is_date(const char *s, size_t length, double *value) {
    if (length != 10 || s[2] != '/' || s[5] != '/')
        return 0;
    for (int i = 0; i < 10; ++i)
        if (i != 2 && i != 5 && (s[i] < '0' || s[i] > '9'))
            return 0;
    int day = (s[0] - '0') * 10 + s[1] - '0';
    int month = (s[3] - '0') * 10 + s[4] - '0';
    int year = atoi(s + 6);
    if (month < 1 || month > 12 || day < 1 || year < 1900 || (year == 1900 && month < 3))
        return 0;
    /* Days from 1970-01-01 (the civil-from-days algorithm), then from 1899-12-30. */
    int y = month <= 2 ? year - 1 : year;
    int era = y / 400, yoe = y - era * 400;
    int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long days = (long)era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    *value = (double)(days + 25569);
    return 1;
}

static int code_points(const char *s, size_t length) {
    int n = 0;
    for (size_t i = 0; i < length; ++i)
        n += ((unsigned char)s[i] & 0xC0) != 0x80;
    return n;
}

static void note_width(int column, int chars) {
    if (chars > widths[column])
        widths[column] = chars;
}

static void write_header(lxw_workbook *book, lxw_worksheet *sheet, char **captions) {
    lxw_format *data = workbook_add_format(book);
    format_set_pattern(data, LXW_PATTERN_SOLID);
    format_set_bg_color(data, DATA_HEADER_FILL);
    format_set_font_color(data, HEADER_FONT);
    lxw_format *sum = workbook_add_format(book);
    format_set_pattern(sum, LXW_PATTERN_SOLID);
    format_set_bg_color(sum, SUM_HEADER_FILL);
    format_set_font_color(sum, HEADER_FONT);
    for (int c = 0; c < KEPT; ++c) {
        const char *text = captions[kKept[c]];
        worksheet_write_string(sheet, 0, c, text, data);
        note_width(c, code_points(text, strlen(text)));
    }
    for (int s = 0; s < SUMS; ++s) {
        worksheet_write_string(sheet, 0, KEPT + s, kSumNames[s], sum);
        note_width(KEPT + s, code_points(kSumNames[s], strlen(kSumNames[s])));
    }
}

static void write_row(lxw_worksheet *sheet, lxw_row_t row, char **fields, int count,
                      lxw_format *date) {
    double values[KEPT];
    int kinds[KEPT]; /* 0 empty, 1 number, 2 text */
    for (int c = 0; c < KEPT; ++c) {
        const char *text = kKept[c] < count ? fields[kKept[c]] : "";
        size_t length = strlen(text);
        values[c] = 0;
        if (length == 0) {
            kinds[c] = 0;
        } else if (c == DATE_COLUMN && is_date(text, length, &values[c])) {
            kinds[c] = 1;
            worksheet_write_number(sheet, row, c, values[c], date);
            note_width(c, (int)length);
        } else if (is_number(text, length, &values[c])) {
            kinds[c] = 1;
            worksheet_write_number(sheet, row, c, values[c], NULL);
            note_width(c, (int)length);
        } else {
            kinds[c] = 2;
            worksheet_write_string(sheet, row, c, text, NULL);
            note_width(c, code_points(text, length));
        }
    }
    char formula[64];
    for (int s = 0; s < SUMS; ++s) {
        double total = 0;
        int text_term = 0, chars = 0;
        int at = 0;
        for (int t = 0; kSumTerms[s][t] >= 0; ++t) {
            int c = kSumTerms[s][t];
            at += snprintf(formula + at, sizeof formula - at, "%c%c%u", t ? '+' : '=', 'A' + c,
                           (unsigned)row + 1);
            text_term |= kinds[c] == 2;
            total += values[c];
            chars = widths[c] > chars ? widths[c] : chars;
        }
        if (text_term) {
            worksheet_write_formula_str(sheet, row, KEPT + s, formula, NULL, "#VALUE!");
        } else {
            worksheet_write_formula_num(sheet, row, KEPT + s, formula, NULL, total);
        }
        note_width(KEPT + s, chars > 11 ? 11 : chars);
    }
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "uso: %s ENTRADA.csv SALIDA.xlsx\n", argv[0]);
        return 2;
    }
    FILE *in = fopen(argv[1], "rb");
    if (!in) {
        perror(argv[1]);
        return 1;
    }
    lxw_workbook_options options = {.constant_memory = LXW_TRUE, .tmpdir = NULL,
                                    .use_zip64 = LXW_TRUE};
    lxw_workbook *book = workbook_new_opt(argv[2], &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, NULL);
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");

    size_t capacity = 1 << 22, filled = 0;
    char *buffer = malloc(capacity + 1);
    char *fields[CSV_COLUMNS];
    lxw_row_t row = 0;
    int at_eof = 0;
    while (!at_eof || filled > 0) {
        if (!at_eof) {
            size_t got = fread(buffer + filled, 1, capacity - filled, in);
            filled += got;
            at_eof = got == 0;
        }
        char *p = buffer, *end = buffer + filled;
        if (row == 0 && filled >= 3 && memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3;
        for (;;) {
            char *newline = memchr(p, '\n', (size_t)(end - p));
            if (!newline) {
                if (!at_eof || p == end)
                    break;
                newline = end; /* last line without a line end */
            }
            char *line_end = newline;
            if (line_end > p && line_end[-1] == '\r')
                --line_end;
            *line_end = '\0';
            int count = split(p, fields);
            if (row == 0)
                write_header(book, sheet, fields);
            else if (line_end > p)
                write_row(sheet, row, fields, count, date);
            if (row == 0 || line_end > p)
                ++row;
            p = newline < end ? newline + 1 : end;
        }
        filled = (size_t)(end - p);
        memmove(buffer, p, filled);
        if (at_eof)
            break;
    }
    fclose(in);
    free(buffer);

    for (int c = 0; c < KEPT + SUMS; ++c) {
        double width = widths[c] * 1.1 + 1.5;
        worksheet_set_column(sheet, c, c, width > 255 ? 255 : width, NULL);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        fprintf(stderr, "%s: %s\n", argv[2], lxw_strerror(error));
        return 1;
    }
    printf("%u filas de datos\n", (unsigned)(row - 1));
    return 0;
}
