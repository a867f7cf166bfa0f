cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = ((b / (3073845978u | 1)) & array[uniforms[1].z & 3]); a = t; }
  a += array[array[a & 3] & 3];
  [forcecase] switch ((firstbithigh(uniforms[3].z)) & 7) {
  case 6: {
    [branch] if (uint(int(u) >> (uniforms[3].z & 31)) < typed[uniforms[0].z & 63]) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b += v;
        c = (firstbithigh(c));
        u = ((u >= i0 ? uniforms[0].z : uniforms[1].z) < min(v, 2878165648u) ? v : ((u & 3) != (i0 & 3) ? v : i0));
      } }
      d = uint(int((id * 31u)) >> (array[a & 3] & 31));
      { precise uint t = a; d += t; }
    } else {
      d += (reversebits((u % (c | 2))));
      { precise uint t = max((d << (a & 31)), (-a)); b = t; }
      [branch] if (int((u / (u | 1))) < int((v % (u | 2)))) {
        b = (c << ((reversebits(c)) & 31));
        { precise uint t = (~(a - c)); b += t; }
        a = uniforms[(c * c) & 3].w;
        b ^= array[(b | 1165911844u) & 3];
      } else {
        [branch] if (uniforms[0].z < (id ^ 3065389245u)) { array[(v % (d | 2)) & 3] = (firstbitlow(array[b & 3])); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    }
    u = uint(max(int(source[uniforms[0].z % 42].z), int(u)));
    break;
  }
  case 7: {
    [forcecase] switch ((v | v) & 7) {
    default:
    case 1: {
      { precise uint t = raw.Load(((int(c) >= int(id) ? c : id) & 63) * 4); b += t; }
      c ^= (min(a, 2276741818u) ^ min(a, u));
      break;
    }
    case 4:
    case 3: {
      [branch] if ((uniforms[3].z - 5u) >= u) {
        a = uniforms[min(id, 1525441140u) & 3].w;
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (int((((a ^ d) & 1) == 0 ? a : d)) < int(a)) { break; }
        array[(a << (b & 31)) & 3] = (firstbithigh((firstbitlow(d))));
        v ^= uniforms[uint(max(int(uniforms[2].z), int(v))) & 3].w;
      } }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int((uniforms[1].z - uniforms[1].z)) < int(uint(max(int(uniforms[3].z), int(i0))))) { { precise uint t = (~(reversebits(d))); c += t; } continue; }
      [branch] if ((source[a % 42].z & 3) != (((id & 7) < 3 ? a : id) & 3)) { array[(b >= b ? i0 : b) & 3] = (uint(abs(int((firstbitlow(i0)))))); break; }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        c = (b / (64u | 1));
        { precise uint t = (~uint(max(int(id), int(u)))); a ^= t; }
        [branch] if (a >= uint(int(c) >> (a & 31))) { c += i1; continue; }
      } }
    } }
    break;
  }
  case 4: {
    [forcecase] switch ((uniforms[1].z | v) & 7) {
    case 1: {
      { precise uint t = (~(b << (a & 31))); a ^= t; }
      break;
    }
    case 2: {
      b = b;
      a ^= (~b);
      break;
    }
    case 6: {
      [branch] if (min(a, 3131826112u) < max(id, a)) {
        c += ((a + 255u) % ((d % (c | 2)) | 2));
        c ^= ((a - b) >> (16u & 31));
      } else {
        c ^= (firstbitlow(b));
        { precise uint t = a; d = t; }
        array[(int(d) < int(a) ? b : a) & 3] = uint(max(int((a << (id & 31))), int(3949192683u)));
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[max(id, 847570397u) & 3] = array[array[v & 3] & 3];
        [branch] if (((reversebits(c)) & 3) != (a & 3)) { continue; }
      } }
      break;
    }
    case 3: {
      [branch] if (int(id) >= int((c * b))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int(b) >= int(a)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    b = id;
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      u += v;
    } }
    { precise uint t = c; b = t; }
    break;
  }
  case 1:
  default: {
    { precise uint t = ((int(a) >= int(c) ? id : c) % ((uint(abs(int(a)))) | 2)); a ^= t; }
    a ^= raw.Load((d & 63) * 4);
    break;
  }
  }
  c ^= ((c ^ c) / (uint(max(int(d), int(d))) | 1));
  { uint t = c; c = a; a = t; }
  a ^= uint(min(int(uint(max(int(d), int(b)))), int(69432271u)));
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
