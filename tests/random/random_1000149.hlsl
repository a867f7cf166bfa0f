cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = (max((3.25 + 2.5e9), min((float(c & 0xFFFF) * 0.25), asfloat(a))) > min((1e-3 + asfloat(d)), 0.5) ? d : 5u); d += t; }
  a ^= id;
  { precise uint t = uint(saturate(float(c)) * 255.0); b += t; }
  a = source[(uint(abs(int(b)))) % 42].x;
  [branch] if (v < (u >> (64u & 31))) {
    b += c;
    { uint t = c; c = d; d = t; }
    array[(id ^ d) & 3] = uint(int((d >> (a & 31))) >> (2280970841u & 31));
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (int((i0 % (a | 2))) < int((countbits(b)))) { d = ((firstbitlow(a)) << (typed[b & 63] & 31)); continue; }
      array[d & 3] = ((int(id) < int(v) ? v : id) + 4001033123u);
    } }
  } else {
    { precise uint t = uint(max((ceil((float(id & 0xFFFF) * 0.25))), (float(id) + asfloat(id)))); a ^= t; }
    [branch] if ((b >= a ? b : a) < a) {
      d += c;
      a += uint(min(int((((c ^ uniforms[0].z) & 1) == 0 ? u : b)), int((c - id))));
    }
  }
  [forcecase] switch ((v >= u ? v : uniforms[1].z) & 7) {
  default: {
    [branch] if (((d & d) & 3) != (array[id & 3] & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((id & 7) < 3) {
      [branch] if (((min(c, d) ^ (c * b)) & 1) == 0) {
        d ^= c;
        u ^= max(max(uniforms[0].z, u), (uint(abs(int(uniforms[1].z)))));
        { precise uint t = uint((saturate((float(id & 0xFFFF) * 0.25)))); d += t; }
      }
      b ^= d;
      v = uint(int((uniforms[3].z * v)) >> (64u & 31));
    } else {
      a = (reversebits(uint(max(int(d), int(c)))));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (uniforms[3].z < (v | v)) { break; }
      } }
      u ^= uint(min(int((u & uniforms[1].z)), int(v)));
    }
    break;
  }
  case 0:
  case 6: {
    a ^= b;
    { precise uint t = a; c = t; }
    break;
  }
  case 4: {
    [forcecase] switch ((u % (2147483647u | 2)) & 7) {
    default: {
      c += ((firstbitlow(a)) - source[id % 42].x);
      { uint t = d; d = c; c = t; }
      break;
    }
    case 1: {
      { precise uint t = uint(int((min((float(c & 0xFFFF) * 0.25), float(int(a))) * (float(int(b)) * float(b) + float(int(a))) + asfloat(id)))); a ^= t; }
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        { precise uint t = uint(((abs(1e30)) - min((float(a & 0xFFFF) * 0.25), float(id)))); a = t; }
        [branch] if (int(array[d & 3]) < int(uint(int(b) >> (2045920678u & 31)))) { continue; }
        c ^= array[(uint(abs(int(c)))) & 3];
      } }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        b += (reversebits((a + d)));
      } }
      break;
    }
    }
    break;
  }
  case 1: {
    [forcecase] switch ((countbits(a)) & 7) {
    case 4: {
      c += source[min(a, c) % 42].y;
      break;
    }
    case 6: {
      { precise uint t = uint(max(min(max(float(c), float(int(d))), (float(id & 0xFFFF) * 0.25)), ((float(int(a)) * 1e30) * (0.5 * float(int(c)))))); c += t; }
      [branch] if ((id & 7) < 4) { { uint t = b; b = a; a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    default: {
      u = ((v % (uniforms[2].z | 2)) % (u | 2));
      [forcecase] switch ((int(c) >= int(a) ? u : b) & 7) {
      case 2:
      case 4: {
        b = uint(min(int((d + 2481183384u)), int(b)));
        break;
      }
      default: {
        array[((a & 3) != (a & 3) ? u : id) & 3] = (uint(max(int(u), int(d))) + 7u);
        { precise uint t = (1e-3 < max(min(float(a), float(a)), (float(c & 0xFFFF) * 0.25)) ? a : 31u); c = t; }
        break;
      }
      case 7: {
        d ^= (raw.Load((a & 63) * 4) < (u % (a | 2)) ? (d ^ 2147483647u) : (u << (a & 31)));
        break;
      }
      case 5: {
        c += uint(min(int(source[a % 42].z), int(500790891u)));
        { uint t = c; c = d; d = t; }
        break;
      }
      case 3: {
        [branch] if (int(uint(min(int(v), int(u)))) < int((reversebits(v)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (min(b, 2184695252u) < ((c & 3) != (d & 3) ? id : c)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      break;
    }
    }
    { precise uint t = uint(((float(uniforms[1].z) - float(int(a))) + (ceil(float(a))))); d = t; }
    break;
  }
  case 5: {
    [branch] if (int((id % (uniforms[1].z | 2))) >= int(uint(min(int(u), int(a))))) {
      [forcecase] switch (uint(max(int(a), int(uniforms[1].z))) & 7) {
      case 1: {
        d ^= id;
        b ^= id;
        break;
      }
      default: {
        u = v;
        a ^= max((a * 3084549002u), c);
        break;
      }
      case 0: {
        a = uint(int((-u)) >> ((firstbitlow(u)) & 31));
        { precise uint t = ((uniforms[0].z * 528624357u) & 1916490139u); d ^= t; }
        break;
      }
      case 2: {
        c ^= uint(int(uint(max(int(v), int(a)))) >> (b & 31));
        [branch] if ((id & 7) < 6) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    }
    break;
  }
  }
  array[(v << (a & 31)) & 3] = ((id & 7) < 3 ? (a ^ 4270266282u) : (a * uniforms[0].z));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
