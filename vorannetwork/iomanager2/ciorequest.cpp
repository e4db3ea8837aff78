// request base, filled in next
