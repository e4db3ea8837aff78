/*
 * Collects one real time per benchmark function while Google Benchmark reports, then prints a
 * ratio table when the whole run ends. ReportRuns fills m_times as results arrive, and Finalize,
 * which the library calls after all runs, looks those times up by the function names each Row
 * lists.
 */
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The console output, then a table that sets each row's first benchmark against the others of
// its row, so that a ratio always comes from one run. With repetitions the median counts.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct Row
    {
        std::string label;
        std::vector<std::string> benchmarks; // function names, the first one is set against the rest
    };

    RatioReporter(std::string title, std::vector<std::string> columns, std::vector<Row> rows)
        : m_title(std::move(title)), m_columns(std::move(columns)), m_rows(std::move(rows))
    {
    }

    // Keeps the console output unchanged and records only the figure the table needs: the single
    // iteration result when a benchmark runs once, or the median aggregate when it repeats;
    // errored runs leave no entry.
    void ReportRuns(const std::vector<Run> &reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run &run : reports) {
            if (run.error_occurred)
                continue;
            const std::string &name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
                m_times[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_times[name] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-20s", m_title.c_str());
        for (const std::string &column : m_columns)
            std::printf(" %12s", column.c_str());
        for (size_t i = 1; i < m_columns.size(); ++i)
            std::printf(" %18s", (m_columns.front() + "/" + m_columns[i]).c_str());
        std::printf("\n");
        // A missing benchmark counts as 0; a row whose first time is 0 is left out, and a ratio
        // against a missing time prints 0.00. For times 200.0 and 50.0 the ratio column shows
        // 4.00.
        for (const Row &row : m_rows) {
            std::vector<double> times;
            for (const std::string &name : row.benchmarks) {
                const auto it = m_times.find(name);
                times.push_back(it == m_times.end() ? 0 : it->second);
            }
            if (times.empty() || times.front() <= 0)
                continue;
            std::printf("%-20s", row.label.c_str());
            for (const double time : times)
                std::printf(" %12.1f", time);
            for (size_t i = 1; i < times.size(); ++i)
                std::printf(" %18.2f", times[i] > 0 ? times.front() / times[i] : 0.0);
            std::printf("\n");
        }
    }

private:
    std::string m_title;
    std::vector<std::string> m_columns;
    std::vector<Row> m_rows;
    // Keyed by function name only, so a later run with the same name replaces the earlier time.
    std::map<std::string, double> m_times;
};
