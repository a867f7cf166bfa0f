cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((v < v ? u : v) & 7) {
  case 7: {
    a ^= max(min(a, 542563564u), (firstbithigh(id)));
    break;
  }
  case 0: {
    [forcecase] switch (u & 7) {
    case 7:
    case 3: {
      { precise uint t = uint(min(((float(int(b)) * 0.5) * (65536.0 + 65536.0)), 1e30)); b += t; }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        d ^= max((id + u), 32u);
        { precise uint t = ((b & 3) != ((firstbithigh(a)) & 3) ? a : (uniforms[0].z & b)); b += t; }
        [branch] if (((i0 ^ uint(int(v) >> (u & 31))) & 1) == 0) { break; }
      } }
      break;
    }
    case 0: {
      b += array[(id + id) & 3];
      break;
    }
    default: {
      [forcecase] switch (((uniforms[2].z & 3) != (u & 3) ? v : v) & 7) {
      case 1:
      case 0: {
        d ^= uniforms[(d ^ 3898376592u) & 3].w;
        d += array[(uniforms[2].z - c) & 3];
        break;
      }
      default: {
        u ^= u;
        { precise uint t = uint(int(uniforms[2].z) >> (uint(min(int(id), int(a))) & 31)); d = t; }
        break;
      }
      case 6: {
        a ^= (max(a, uniforms[3].z) >> (max(d, c) & 31));
        break;
      }
      case 5: {
        c = uint(min(int((a | 3u)), int((b << (u & 31)))));
        c += c;
        break;
      }
      }
      break;
    }
    case 6: {
      b ^= (array[a & 3] >> ((id < b ? d : c) & 31));
      break;
    }
    case 2: {
      array[uint(int(a) >> (2688638345u & 31)) & 3] = b;
      break;
    }
    }
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [forcecase] switch ((i0 | 2761312303u) & 7) {
      default: {
        { precise uint t = (c >= uint(max(int(b), int(b))) ? uint(max(int(i0), int(1388034498u))) : (firstbithigh(id))); a = t; }
        { precise uint t = uint(((-0.0 - asfloat(b)) * (round(2.5e9)) + (frac(abs(asfloat(a)))))); a ^= t; }
        break;
      }
      case 0: {
        { precise uint t = uint(min(int(uint(float(b))), int((i0 ^ 1u)))); d += t; }
        break;
      }
      case 3: {
        array[(-a) & 3] = (uint(min(int(id), int(b))) / ((firstbitlow(b)) | 1));
        break;
      }
      case 6: {
        c += uniforms[1].z;
        break;
      }
      }
      d ^= min(uint(int(id) >> (uniforms[3].z & 31)), 65535u);
      c = uint(int((d * 3630329477u)) >> ((int(b) >= int(d) ? uniforms[0].z : b) & 31));
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        array[(id - d) & 3] = (id << (749957675u & 31));
        b += uint(int(i1) >> (65u & 31));
        { precise uint t = uint(int((round(min(float(int(id)), 0.5))))); c += t; }
      } }
    } }
    { precise uint t = uint(saturate((-min(2.5e9, float(int(a))))) * 255.0); c ^= t; }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    b += raw.Load((a & 63) * 4);
    { precise uint t = uint((float(c & 0xFFFF) * 0.25)); c += t; }
  } }
  [branch] if (source[b % 42].x < id) { d += d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  array[array[v & 3] & 3] = ((b | d) + b);
  d += id;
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
