// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((u | 3080355326u)) >= int(min(u, v))) {
    [branch] if (int((d & v)) >= int((d / (c | 1)))) {
      array[(id | a) & 3] = id;
      array[(id < c ? d : a) & 3] = min((id >> (v & 31)), (a - 16u));
    } else {
      [branch] if (uint(min(int(uniforms[1].z), int(3006758686u))) < v) {
        v = raw.Load(((int(uniforms[1].z) >= int(u) ? u : u) & 63) * 4);
        array[min(b, a) & 3] = (d | uint(max(int(id), int(b))));
        u += (u < uint(int(v) >> (uniforms[1].z & 31)) ? (u * 494043399u) : (u % (v | 2)));
        array[source[c % 42].x & 3] = uint(min(int(max(d, 401148254u)), int(64u)));
      }
      [forcecase] switch ((uint(abs(int(d)))) & 7) {
      case 2: {
        b += ((((d ^ b) & 1) == 0 ? id : a) / ((firstbitlow(a)) | 1));
        b += id;
        break;
      }
      case 7: {
        u += raw.Load(((uniforms[2].z % (v | 2)) & 63) * 4);
        b += id;
        break;
      }
      case 0: {
        v = v;
        v ^= ((u & 2375935280u) << (1u & 31));
        break;
      }
      default: {
        d ^= uint(max(int(max(d, id)), int((id + id))));
        break;
      }
      case 6: {
        a = (c * d);
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        v += (int((uniforms[0].z & 1987778373u)) < int(uint(max(int(i0), int(u)))) ? uint(int(uniforms[3].z) >> (5u & 31)) : uint(int(u) >> (uniforms[3].z & 31)));
        a ^= array[id & 3];
      } }
      v = max(max(v, u), uint(max(int(u), int(5u))));
    }
    [branch] if (int((v / (4294967295u | 1))) >= int(uint(int(v) >> (3693555256u & 31)))) {
      u ^= (raw.Load((uniforms[1].z & 63) * 4) - uniforms[u & 3].w);
      v = uint(int((-u)) >> (3014851840u & 31));
    }
    u = (-(uniforms[0].z >> (u & 31)));
  } else {
    [branch] if (int((-c)) < int((d * 4294967280u))) { u = (raw.Load((v & 63) * 4) >= (u >> (3446279418u & 31)) ? v : u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    d = (u * 1539392096u);
    [branch] if ((uniforms[2].z | 64u) < (v / (u | 1))) {
      { uint t = c; c = a; a = t; }
      [branch] if ((id & 7) < 4) { a = ((id - 32u) - (b + 1359786636u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      { uint t = a; a = d; d = t; }
      array[u & 3] = min(typed[d & 63], (b * b));
      [branch] if (min(id, id) < uint(int(a) >> (b & 31))) {
        b ^= b;
        a ^= (-(-a));
        v ^= uniforms[(-u) & 3].w;
        c += (id << ((d >> (2422648534u & 31)) & 31));
      }
    }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((id & 7) < 1) {
      [branch] if ((c | 2147483648u) >= id) {
        v = uniforms[2].z;
        array[c & 3] = array[(firstbitlow(a)) & 3];
        a ^= (reversebits((d >> (a & 31))));
      }
      c ^= b;
      [branch] if (((c ^ (a >> (id & 31))) & 1) == 0) { { uint t = b; b = c; c = t; } continue; }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (raw.Load((id & 15) * 4) & 3) + 1; ++i2) {
        v += uniforms[1].z;
      } }
      a = ((int(d) >= int(b) ? d : u) >> (5u & 31));
    } }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if (int((int(u) >= int(i0) ? uniforms[1].z : i1)) < int((u < uniforms[3].z ? v : i0))) {
        [branch] if ((((b - 2528521943u) ^ min(d, id)) & 1) == 0) { c ^= b; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b = (c * 122834882u);
      } else {
        { uint t = c; c = a; a = t; }
        b += ((d << (c & 31)) ^ 1816668227u);
      }
      v += (v + 1106137453u);
      [branch] if (int(a) >= int((countbits(i0)))) {
        v += (reversebits((u << (577702020u & 31))));
        b ^= ((d >= u ? d : d) + (firstbitlow(c)));
      } else {
        d += min((((d ^ a) & 1) == 0 ? a : id), (int(id) < int(a) ? c : c));
        v ^= uniforms[(i1 & u) & 3].w;
        u += ((u - u) ^ i1);
      }
      c ^= uint(int((a & id)) >> ((a | id) & 31));
    } }
  } }
  b ^= ((d % (1262190443u | 2)) + 4294967280u);
  b += ((int(id) < int(v) ? b : a) & 2330346491u);
  array[(((b ^ v) & 1) == 0 ? b : id) & 3] = min((c >> (4014447047u & 31)), (a / (2856948274u | 1)));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [forcecase] switch ((((id ^ a) & 1) == 0 ? a : c) & 7) {
    case 5: {
      [branch] if (int(max(d, 7u)) >= int((((d ^ b) & 1) == 0 ? a : uniforms[2].z))) { b = c; break; }
      array[(firstbitlow(i0)) & 3] = max(max(b, c), c);
      break;
    }
    default: {
      v ^= i0;
      break;
    }
    case 3: {
      v = uniforms[uniforms[uniforms[0].z & 3].w & 3].w;
      break;
    }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 33) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 6) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
