# vindra_fuzz(fuzz_name DEPS vindra::lib) per target
vindra_fuzz(fuzz_helpers DEPS vindra::base)
vindra_fuzz(fuzz_ini DEPS vindra::services)
vindra_fuzz(fuzz_lang DEPS vindra::diag)
vindra_fuzz(fuzz_error_tags DEPS vindra::diag)
vindra_fuzz(fuzz_paths DEPS vindra::services)
