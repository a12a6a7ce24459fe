// The browser's built-in plots of the decoded measurements: Angstrom coefficient (window 6),
// optical thickness (7), size distributions with the best model (8) and polarization (9).
#include "photometer/results.h"

#include "photometer/measurements.h"
#include "plot/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Turns the measurements in the global photo into four plots by sending commands to numbered plot
// windows. plot_result caps the counts, has summarise_measurements supply the axis tops and the
// percent classes in use, and then handles the windows in order: clear, curves, limits, titles,
// legend, and finish() to draw. Windows 6 and 7 show the percent class as the size of a dot, while
// 8 and 9 colour the curves by time. Whether a window exists must be asked before its first
// command, because finish() gives a size to new windows alone.
constexpr int kClasses = photometer::kPercentClasses;

// An existing window keeps its present size, including one the user has chosen. The draw command
// comes last, after the curves and labels have been sent.
void finish(int window, bool created) {
    if (!created) resize_main(window, 600, 300);
    send_draw(window);
}

void time_axis(int window, int nm) {
    // Rounds the first time down to a half hour: 30000 s (08h20) / 1800 gives 16, and 16 * 1800 =
    // 28800 s, which is 08h00. The caller must ensure nm is at least 1.
    const int start = photo.times[0] / 1800 * 1800;
    const int span = photo.times[nm - 1] - start;
    int step = 1800;
    const int k = span / 1800 + 1;
    // Keeps the number of labels low: from a span of 18000 s (5 hours) the step is one hour, from
    // 36000 s (10 hours) two hours.
    if (k > 10) step = 3600;
    if (k > 20) step = 7200;
    std::string list;
    auto entry = [&](int t) {
        char text[64];
        // An entry is a position and its quoted label; 45000 s becomes 45000 "12h30".
        std::snprintf(text, sizeof text, " %d \"%2.2dh%2.2d\" ", t, t / 3600, t % 3600 / 60);
        list += text;
    };
    // Up to two hours the measurements themselves are labelled, beyond that regular steps. From
    // 08h00 to a last time of 17h00 the span is 32400 s and the step 3600 s, so i runs from 0 to 9
    // and gives ten labels.
    if (span <= 7200)
        for (int m = 0; m < nm; ++m) entry(photo.times[m]);
    else
        for (int i = 0; i <= span / step; ++i) entry(start + i * step);
    char format[] = "";
    send_xlabel(window, 1, 0.0, -1.0, 1.0, 30.0, format, &list[0]);
}

// One legend line of windows 7 to 9: a short line, three dots and a text.
void legend_line(int window, float x1, float y, const char *colour, const char *text) {
    send_line(window, x1, y, x1 + 0.05f, y, 2, colour, "Solid", 0);
    // The offsets spread the dots over the line, which is 0.05 long; the text starts beyond its
    // end, at 0.063.
    for (float dx : {0.0f, 0.024f, 0.048f}) send_symb(window, x1 + dx, y, colour, "FCircle", 3, 0);
    send_text(window, x1 + 0.063f, y - 0.02f, 0.0, 1.0, "Black", 0, text, 0);
}

}  // namespace

void plot_result() {
    const int nm = std::min(int(photo.nb_measures), 400);
    // Without measurements nothing is sent at all, so plots already on screen stay as they are,
    // even if there are retrievals or polarization data.
    if (nm < 1 || !photo.aot) return;
    const int nw = std::min(int(photo.nb_wavelengths), 12);
    const int nr = std::min(int(photo.nb_retrievals), 500);
    const int np = std::min(int(photo.nb_polar), 500);
    char display[96];
    filter_photoname(display, photo.site_name);
    std::vector<float> x(4096), y(4096);
    const float x0 = -0.21f;

    const photometer::MeasurementSummary summary = photometer::summarise_measurements(nm, nw);
    // Indices of the two wavelengths quoted in the title of window 6.
    const int ia = summary.pair[0], ib = summary.pair[1];
    const auto &classes6 = summary.angstromClasses;
    const auto &classes7 = summary.waveClasses;
    const float ymax6 = summary.angstromTop, ymax7 = summary.maxAot;
    float rmax = 0, vmax = 0;
    if (nr > 0) {
        rmax = photo.radius[0];
        vmax = photo.size_dist[0];
        // Each retrieval occupies 22 consecutive values, so this covers all retrievals within the
        // cap.
        for (int k = 0; k < nr * 22; ++k) {
            rmax = std::max(rmax, photo.radius[k]);
            vmax = std::max(vmax, photo.size_dist[k]);
        }
    }
    const double first = photo.times[0], last = photo.times[nm - 1];
    const bool created6 = is_mainplot_create(6), created7 = is_mainplot_create(7);
    send_clear(6);
    send_clear(7);
    if (nw > 0) {
        // Window 6: Angstrom coefficient.
        int curve = 0;
        // The first class in use carries the whole series, whatever the class of each point; later
        // classes add just their own points as larger dots.
        bool firstClass = true;
        for (int s = 0; s < kClasses; ++s) {
            if (!classes6[s]) continue;
            int n = 0;
            for (int m = 0; m < nm; ++m) {
                // With classes 3 and 5 in use, s = 3 takes all nm points for the line and the
                // small dots, and s = 5 then takes the points of class 5 alone, drawn with mark
                // size 5.
                if (!firstClass && photometer::percent_class(photo.percent_max[m]) != s) continue;
                x[size_t(n)] = float(photo.times[m]);
                y[size_t(n)] = photo.angstrom[m];
                ++n;
            }
            if (firstClass) {
                send_plot(6, ++curve, n, x.data(), y.data(), "Violet", "SOLID", 4, "NOMARK", 4, 1, first, last, 0.0, ymax6);
                send_plot(6, ++curve, n, x.data(), y.data(), "Red", "NOLINE", 1, "FCIRCLE", 1, 1, first, last, 0.0, ymax6);
                firstClass = false;
            } else {
                send_plot(6, ++curve, n, x.data(), y.data(), "Red", "NOLINE", 1, "FCIRCLE", s, 1, first, last, 0.0, ymax6);
            }
        }
        xplot_limit(6, first, last, 0.0, ymax6);
        time_axis(6, nm);
        char title[512];
        std::snprintf(title, sizeof title, "%s   %s %d\n Angstr\\\"om coefficient (%.4f / %.4f)", photo.date, display,
                      photo.site_number, double(photo.wavelengths[ia]), double(photo.wavelengths[ib]));
        send_format_titles(6, title, "", "", "", "%.2f", 0, 0, 0);
        float ly = 0.1f;
        // The mark size equals the class index, as in the plot: size 3 is labelled "<= 2%", size 9
        // "<= 8%", and size 10 stands for all above 8%.
        for (int s = 3; s <= 10; ++s) {
            char text[32];
            if (s < 10) std::snprintf(text, sizeof text, " <=%2d%%", s - 1);
            else std::snprintf(text, sizeof text, " > 8%%");
            send_symb(6, x0 + 0.05f, ly, "Red", "FCircle", s, 0);
            send_text(6, x0 + 0.063f, ly - 0.02f, 0.0, 1.0, "Black", 0, text, 0);
            ly += 0.075f;
        }
        // The box is drawn after the loop because its lower edge depends on ly, here 0.1 + 8 *
        // 0.075 = 0.7, less 0.02.
        send_box(6, x0 + 0.02f, 0.1f - 0.035f, x0 + 0.14f, ly - 0.02f, 2, "Black", "Solid", 0);
        finish(6, created6);

        // Window 7: optical thickness per wavelength.
        curve = 0;
        for (int w = 0; w < nw; ++w) {
            const char *colour = LCOLOR[w % 13];
            bool firstOfWave = true;
            for (int s = 0; s < kClasses; ++s) {
                if (!classes7[w][s]) continue;
                int n = 0;
                for (int m = 0; m < nm; ++m) {
                    // The row length is the full wavelength count and not the capped nw. With 14
                    // wavelengths, measurement 2 and w = 3 lie at 2 * 14 + 3 = 31; using 12 would
                    // read another wavelength's value.
                    const int at = m * photo.nb_wavelengths + w;
                    if (!firstOfWave && photometer::percent_class(photo.aot_percent[at]) != s) continue;
                    x[size_t(n)] = float(photo.times[m]);
                    y[size_t(n)] = photo.aot[at];
                    ++n;
                }
                if (firstOfWave)
                    send_plot(7, ++curve, n, x.data(), y.data(), colour, "SOLID", 4, "FCIRCLE", 4, 1, first, last, 0.0, ymax7);
                else
                    send_plot(7, ++curve, n, x.data(), y.data(), colour, "NOLINE", 1, "FCIRCLE", s, 1, first, last, 0.0, ymax7);
                firstOfWave = false;
            }
        }
        xplot_limit(7, first, last, 0.0, ymax7);
        time_axis(7, nm);
        std::snprintf(title, sizeof title, "Optical thickness (%s %d %s)", display, photo.site_number, photo.date);
        send_format_titles(7, title, "", "", "", "%.2f", 0, 0, 0);
        ly = 0.1f;
        for (int w = 0; w < nw; ++w) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", double(photo.wavelengths[w]));
            legend_line(7, x0 + 0.02f, ly, LCOLOR[w % 13], text);
            ly += 0.075f;
        }
        send_box(7, x0 + 0.01f, 0.1f - 0.035f, x0 + 0.14f, ly - 0.02f, 2, "Black", "Solid", 0);
        finish(7, created7);
    }

    // Window 8: size distributions and the best model.
    const bool created8 = is_mainplot_create(8);
    // The clear command is sent before nr is tested, so it goes out even when there is no
    // retrieval to plot.
    send_clear(8);
    if (nr > 0) {
        // Neighbouring retrievals with the same time text, ignoring case, count as one, and the
        // first of them is drawn. A missing time is compared as an empty text.
        auto drawn = [](int r) {
            return r == 0 || strcasecmp(photo.retrieval_times[r] ? photo.retrieval_times[r] : "",
                                        photo.retrieval_times[r - 1] ? photo.retrieval_times[r - 1] : "") != 0;
        };
        int curve = 0, k = 0, kbest = 0;
        for (int r = 0; r < nr; ++r) {
            if (drawn(r)) {
                send_plot(8, ++curve, 22, photo.radius + r * 22, photo.size_dist + r * 22, LCOLOR[k % 13], "SOLID", 4,
                          "BigDot", 4, 1, 0.01, rmax, 0.0, vmax);
                ++k;
            }
            // Finds the colour of the curve that stands for the best retrieval. For times A, A, B
            // and best = 1, k is 1 after the first A and the second is not drawn, so kbest is 0,
            // the colour of A.
            if (r == photo.best_retrieval) kbest = std::max(0, k - 1);
        }
        // An index outside the plotted retrievals, such as -1, suppresses both the model curve and
        // its caption.
        const bool best = photo.best_retrieval >= 0 && photo.best_retrieval < nr;
        if (best)
            send_plot(8, ++curve, 22, photo.best_radius, photo.best_model, LCOLOR[kbest % 13], "SOLID", 2, "X", 4, 1, 0.01,
                      rmax, 0.0, vmax);
        xplot_limit(8, 0.01, rmax, 0.0, vmax);
        char title[512];
        std::snprintf(title, sizeof title, "%s   %s %d\n Dubovik size distribution", photo.date, display,
                      photo.site_number);
        send_format_titles(8, title, "", "Size distribution", "", "%.2f", 0, 1, 0);
        float ly = 0.1f;
        k = 0;
        for (int r = 0; r < nr; ++r) {
            if (!drawn(r)) continue;
            char text[8] = "";
            // A size of 6 keeps five characters, so "10:25:33" becomes "10:25" and then "10h25".
            // The length test keeps shorter texts from being changed at or behind their end.
            std::snprintf(text, 6, "%s", photo.retrieval_times[r] ? photo.retrieval_times[r] : "");
            if (std::strlen(text) >= 3) text[2] = 'h';
            legend_line(8, x0 + 0.02f, ly, LCOLOR[k % 13], text);
            ly += 0.075f;
            ++k;
        }
        send_box(8, x0 + 0.01f, 0.1f - 0.035f, x0 + 0.14f, ly - 0.02f, 2, "Black", "Solid", 0);
        if (best) {
            const int b = photo.best_retrieval;
            char text[256];
            std::snprintf(text, sizeof text, "%s :(sza: %.2f) (cor: %.2f) %s",
                          photo.retrieval_times[b] ? photo.retrieval_times[b] : "", double(photo.retrieval_sza[b]),
                          double(photo.best_correlation), photo.best_model_name);
            send_text(8, 0.0, 1.1, 0.0, 1.0, "Black", 0, text, 0);
        }
        finish(8, created8);
    }

    // Window 9: polarization ratio against scattering angle.
    const bool created9 = is_mainplot_create(9);
    send_clear(9);
    if (np > 0) {
        // Entries that repeat the time of the one before are skipped. The loops below must all use
        // this test and advance k only for used entries, or the colours of curves, legend and
        // vertical lines no longer match.
        auto used = [](int j) { return j == 0 || photo.polar_times[j] != photo.polar_times[j - 1]; };
        float pmax = 0, alo = photo.polar_angle[0], ahi = photo.polar_angle[0];
        for (int j = 0; j < np; ++j) {
            if (!used(j)) continue;
            for (int row = 0; row < 35; ++row) {
                pmax = std::max(pmax, photo.polar_ratio[j * 35 + row]);
                alo = std::min(alo, photo.polar_angle[j * 35 + row]);
                ahi = std::max(ahi, photo.polar_angle[j * 35 + row]);
            }
        }
        // Goes to the next multiple of 10 strictly above the maximum: 37.5 gives 40, and 40 gives
        // 50.
        const float ymax9 = 10.0f * float(int(pmax / 10.0f)) + 10.0f;
        float xmin9 = 0, xmax9 = 180;
        // The axis starts at 0 unless there are negative angles: -10 moves the start to -45, -60
        // to -90.
        if (alo < 0) xmin9 = -45;
        if (alo < -45) xmin9 = -90;
        if (ahi < 180) xmax9 = 135;
        if (ahi < 135) xmax9 = 90;
        if (ahi < 90) xmax9 = 45;
        if (ahi < 45) xmax9 = 0;
        int curve = 0, k = 0;
        for (int j = 0; j < np; ++j) {
            if (!used(j)) continue;
            send_plot(9, ++curve, 35, photo.polar_angle + j * 35, photo.polar_ratio + j * 35, LCOLOR[k % 13], "SOLID", 4,
                      "BigDot", 4, 1, xmin9, xmax9, 0.0, ymax9);
            ++k;
        }
        xplot_limit(9, xmin9, xmax9, 0.0, ymax9);
        char title[512];
        std::snprintf(title, sizeof title, "%s   %s %d\n Polarization ratio", photo.date, display, photo.site_number);
        send_format_titles(9, title, "", "", "%.1f", "%.1f", 0, 0, 0);
        const float x1 = x0 + 0.03f;
        float ly = -0.08f;
        k = 0;
        for (int j = 0; j < np; ++j) {
            if (!used(j)) continue;
            char text[32];
            std::snprintf(text, sizeof text, "%2.2dh%2.2d", photo.polar_times[j] / 3600, photo.polar_times[j] % 3600 / 60);
            legend_line(9, x1, ly, LCOLOR[k % 13], text);
            ly += 0.075f;
            ++k;
        }
        // A second list follows in the same box, with lines such as "12h: 41.3^o"; ly runs on so
        // that it starts below the times.
        send_text(9, x1 + 0.02f, ly - 0.02f, 0.0, 1.0, "Black", 0, "S.Z.A", 0);
        ly += 0.075f;
        for (int j = 0; j < np; ++j) {
            if (!used(j)) continue;
            char text[64];
            std::snprintf(text, sizeof text, "%2.2dh:%5.1f^o", photo.polar_times[j] / 3600, double(photo.polar_sza[j]));
            send_text(9, x1, ly - 0.02f, 0.0, 1.0, "Black", 0, text, 0);
            ly += 0.075f;
        }
        send_box(9, x0 + 0.01f, -0.08f - 0.035f, x0 + 0.15f, ly - 0.02f, 2, "Black", "Solid", 0);
        k = 0;
        for (int j = 0; j < np; ++j) {
            if (!used(j)) continue;
            // Here the coordinates are data values, the angle on the x axis and 0 to ymax9 on the
            // y axis, and the last argument is 1; the legend calls pass 0 with positions relative
            // to the plot.
            send_line(9, photo.polar_sza[j], 0.0, photo.polar_sza[j], ymax9, 3, LCOLOR[k % 13], "Solid", 1);
            ++k;
        }
        finish(9, created9);
    }
}
