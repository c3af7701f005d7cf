// The campaign file's reader over many limits: its time must grow with the file, not with its
// square. Measured at 1 000 and 8 000 limits in one run; the aim is the time per limit at 8 000
// within twice the time per limit at 1 000.

#include "bench/AimReport.h"
#include "campaign/CampaignFile.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <string>

namespace {

QByteArray fileWithLimits(int count)
{
    QByteArray text = "{\n  \"name\": \"many\",\n  \"runs\": [{\n    \"name\": \"run\", \"configuration\": \"c\", "
                      "\"ic\": \"a.xml\", \"mode\": \"human\", \"duration\": 10,\n    \"limits\": [\n";
    for (int i = 0; i < count; ++i) {
        text += "      {\"archive\": \"plotter\", \"object\": \"o" + QByteArray::number(i) +
                "\", \"parameter\": \"Alt\", \"max\": " + QByteArray::number(i) + ", \"id\": \"REQ-" +
                QByteArray::number(i) + "\"}";
        text += i + 1 < count ? ",\n" : "\n";
    }
    text += "    ]\n  }]\n}\n";
    return text;
}

void BM_ReadLimits(benchmark::State &state)
{
    const QByteArray text = fileWithLimits(int(state.range(0)));
    for (auto _ : state) {
        campaign::Campaign c;
        QString error;
        if (!campaign::parseCampaign(text, QStringLiteral("many.json"), QStringLiteral("/tmp"), c, error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        benchmark::DoNotOptimize(c.runs.first().limits.size());
    }
}

} // namespace

BENCHMARK(BM_ReadLimits)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return benchaim::run(argc, argv, [](const benchaim::Collector &c) {
        const double small = c.realNs("BM_ReadLimits/1000") / 1000.0;
        const double large = c.realNs("BM_ReadLimits/8000") / 8000.0;
        std::printf("campaign file: %.1f µs per limit at 1 000, %.1f µs per limit at 8 000\n", small / 1e3, large / 1e3);
        benchaim::atMost("campaign_file_linear", benchaim::ratio(large, small), 2.0, "time per limit, 8 000 vs 1 000");
    });
}
