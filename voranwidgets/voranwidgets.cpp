// placeholder until the first widget class lands
