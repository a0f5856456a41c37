#pragma once

#include "remittance/FtpSender.h"

class TDTM;

// The database's side of a sending: the remittance record (varnel.remessa)
// of each file tells whether the factoring company's server already
// confirmed it, and receives the moment it does; the hidden files of
// interrupted generations are settled against the records first.
class RemittanceRecords final : public SendingRecords {
public:
    explicit RemittanceRecords(TDTM& dtm)
        : m_dtm(dtm)
    {
    }

    Status settle() override;
    Result<std::optional<QDateTime>> storedOnServer(const QString& fileName) override;
    Status markStored(const QString& fileName) override;

private:
    TDTM& m_dtm;
};
